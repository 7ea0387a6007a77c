// Default of an optional call of platform.h: files are on the disk once written.
#include "platform/platform.h"

void plat_file_saved(const char*) {}
