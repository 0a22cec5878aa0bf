#pragma once

// Makes sure nothing this process creates (its own files and those of the libraries it loads,
// such as the spell checker's word list) is writable by anyone but the user: the write bits
// for group and others join the umask; whatever stricter mask the user set stays.
void restrictFileCreationMask();
