// The display's start-up steps, the intro and the farewell screen of the quit path.
#pragma once

// Sets the display mode, hides the cursor, allocates v_back, scope_buf and v_save,
// clears the screen, loads the palette and the big font, sets video_ready. Every
// failure is a fatal start-up message.
void v_startup();
// The logo with its caption, a key, the fade, the theme and the story, a key.
void v_intro();
// Draws the farewell screen (the caller waits and shuts down).
void v_farewell();

// The texts shown, for tests.
extern const char* const intro_caption;
extern const char* const intro_story_en;
extern const char* const intro_story_ru;
extern const char* const farewell_title;
extern const char* const farewell_note;
