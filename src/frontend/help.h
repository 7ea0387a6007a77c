// The help screen: the surface kinds on the animated demonstration scene beside a
// two-language summary of the controls.
#pragma once

// Shows the help screen until a key goes down; the key is not passed on.
void help_show();
