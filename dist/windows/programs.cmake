# What every Windows program gets: its resources (the crest icon, the version, the manifest
# for UTF-8 file names and per-monitor DPI awareness). The windowed programs are GUI
# programs (no console window of their own).
set(TQ_WIN_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TQ_WIN_GEN ${CMAKE_BINARY_DIR}/windows)
# The native build whose tqtool draws the icon and packed the archive.
set(TQ_NATIVE_BIN "${CMAKE_SOURCE_DIR}/build/bin" CACHE PATH "bin/ of the native build")
set(TQ_WIN_ICON ${TQ_WIN_GEN}/tqworm.ico)
add_custom_command(
    OUTPUT ${TQ_WIN_ICON}
    COMMAND ${TQ_NATIVE_BIN}/tqtool icons ${CMAKE_SOURCE_DIR}/content ${TQ_WIN_GEN}/icons
            16 24 32 48 64 128 256 --ico ${TQ_WIN_ICON}
    DEPENDS ${TQ_NATIVE_BIN}/tqtool ${CMAKE_SOURCE_DIR}/content/palette/palette.txt
    COMMENT "Drawing the Windows icon"
    VERBATIM)
add_custom_target(tq_win_icon DEPENDS ${TQ_WIN_ICON})

function(tq_windows_program name kind)
    if(kind STREQUAL "sdl")
        set(TQ_RC_DESCRIPTION "the game")
        set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE TRUE)
    elseif(kind STREQUAL "headless")
        set(TQ_RC_DESCRIPTION "the game without a window (recordings and tests)")
    else()
        set(TQ_RC_DESCRIPTION "${kind}")
    endif()
    set(TQ_RC_NAME ${name})
    set(TQ_RC_ICON ${TQ_WIN_ICON})
    set(TQ_RC_MANIFEST ${TQ_WIN_DIR}/tqworm.manifest)
    configure_file(${TQ_WIN_DIR}/program.rc.in ${TQ_WIN_GEN}/${name}.rc @ONLY)
    target_sources(${name} PRIVATE ${TQ_WIN_GEN}/${name}.rc)
    set_source_files_properties(${TQ_WIN_GEN}/${name}.rc PROPERTIES
        OBJECT_DEPENDS "${TQ_WIN_ICON};${TQ_WIN_DIR}/tqworm.manifest")
    add_dependencies(${name} tq_win_icon)
endfunction()
