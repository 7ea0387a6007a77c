# Writes the service worker (sw.js) into the site folder from its template: the list of
# the page's files ('./' is index.html) and a hash of their contents, so that a new build
# brings a new worker. Run with -DSITE=folder -DTEMPLATE=sw.js.
set(files index.html manifest.webmanifest tqworm.js tqworm.wasm tqworm.data
    icon-32.png icon-192.png icon-512.png
    editor.html editor.js tqeditor.js tqeditor.wasm tqeditor.data levels/index.json)
# The built-in levels the editor opens as examples.
file(GLOB _levels RELATIVE "${SITE}" "${SITE}/levels/*.txt")
list(SORT _levels)
list(APPEND files ${_levels})
set(all "")
set(list "'./'")
foreach(f ${files})
    if(NOT EXISTS "${SITE}/${f}")
        message(FATAL_ERROR "site_files: ${SITE}/${f} is missing")
    endif()
    file(SHA256 "${SITE}/${f}" h)
    string(APPEND all "${f} ${h}\n")
    if(NOT f STREQUAL "index.html")
        string(APPEND list ", '${f}'")
    endif()
endforeach()
string(SHA256 hash "${all}")
string(SUBSTRING "${hash}" 0 16 TQ_SITE_HASH)
set(TQ_SITE_FILES "${list}")
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
