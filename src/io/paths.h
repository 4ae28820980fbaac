#ifndef KELVARA_IO_PATHS_H_
#define KELVARA_IO_PATHS_H_

#include "base/status.h"
#include "base/text.h"

namespace kelvara {

// "\" and "/" are both separators; the results use "/". Drive letters
// ("C:") and network shares ("//server") are understood on every platform.
Text NormalizePath(TextView path, bool directory_form);
Text PathRoot(TextView path);
bool IsPathRoot(TextView path);
Text DirectoryPart(TextView path);
// A relative path put behind the working folder, for messages that must say
// exactly which file was tried.
Text AbsolutePath(TextView path);

// 0: nothing there, 1: a regular file, 2: a folder.
int PathKind(TextView path);

// Creates that one folder (never its parents). Success when it is a folder
// now (made, or there already); otherwise why not (ENOENT: no parent;
// EEXIST: a file of that name).
Status MakeDirectory(TextView path);

}  // namespace kelvara

#endif  // KELVARA_IO_PATHS_H_
