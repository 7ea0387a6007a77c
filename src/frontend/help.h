// The help screen: the surface kinds on the animated demonstration scene beside a
// two-language summary of the controls.
#pragma once

// Shows the help screen until a key goes down; the key is not passed on.
void help_show();

// The labels beside the cubes, for tests.
extern const char help_labels_en[];
extern const char* const help_labels_ru;  // the same in Russian (code page 1251)
