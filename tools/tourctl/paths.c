#include "tourctl_config.h"
#include "tourctl_paths.h"

const char *tourctl_etc_dir(void) { return TOURCTL_ETC_DIR; }
