#pragma once
// A file name shortened to a width, as the status row shows it: the start of the folder gives way
// to "…", while the end of the name, the file's own name, always stays whole.
#include <QString>

#include <functional>

// The name as shown within room pixels, text widths measured by width: the name itself when it
// fits; otherwise "…", as much of the end of its folder as fits, "/" and the file's own name.
// When not even "…/" and the file's own name fit, that is the result, wider than room.  A name
// without "/" is all the file's own name, and one whose folder is no wider than "…": both come
// back whole.
QString elideFileName(const QString& name, int room, const std::function<int(const QString&)>& width);
