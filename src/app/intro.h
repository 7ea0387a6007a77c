// The display's start-up steps, the intro and the farewell screen of the quit path.
#pragma once

// Sets the display mode, hides the cursor, allocates v_back, scope_buf and v_save,
// clears the screen, loads the palette and the big font, sets video_ready. Every
// failure is a fatal start-up message.
void app_display_startup();
// The logo with its caption, a key, the fade, the theme and the story, a key.
void app_intro();
// Draws the farewell screen (the caller waits and shuts down).
void app_farewell();

// The texts shown, for tests.
extern const char* const intro_caption;   // under the logo
extern const char* const intro_story_en;  // the story after the fade
extern const char* const intro_story_ru;  // the same in Russian (code page 1251)
extern const char* const farewell_title;  // the farewell screen's big-font line
extern const char* const farewell_note;   // and its small-font note
