/*
 * Reads the umask by swapping it, then adds write bits: 002 becomes 022.
 */
#include "platform/process/FileCreationMask.h"

#include <sys/stat.h>

void restrictFileCreationMask()
{
    const mode_t current = ::umask(0);
    ::umask(current | S_IWGRP | S_IWOTH);
}
