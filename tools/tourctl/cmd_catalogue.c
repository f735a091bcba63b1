#include <stdio.h>

#include <recordedtour/catalogue.h>

#include "tourctl.h"

const struct tourctl_command tourctl_catalogue_commands[] = {
    {NULL, NULL, NULL, NULL},
};
