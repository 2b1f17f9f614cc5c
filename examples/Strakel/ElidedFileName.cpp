#include "ElidedFileName.h"

namespace {

const QString ellipsis = QString(QChar(0x2026));

} // namespace

QString elideFileName(const QString& name, int room, const std::function<int(const QString&)>& width)
{
    if (width(name) <= room)
        return name;
    const int slash = name.lastIndexOf('/');
    if (slash < 0)
        return name;
    const QString folder = name.left(slash);
    const QString file = name.mid(slash); // "/" and the file's own name
    const auto shown = [&](int kept) { return ellipsis + folder.right(kept) + file; };
    if (width(shown(0)) >= width(name))
        return name; // a folder too short to give way to "…"

    // The longest end of the folder that fits, found by halving: the width grows with every
    // character kept.  None kept is the shortest form, shown whether it fits or not.
    int fits = 0;
    int tooLong = folder.size(); // the whole folder would be the whole name, which is too wide
    while (tooLong - fits > 1) {
        const int kept = (fits + tooLong) / 2;
        if (width(shown(kept)) <= room)
            fits = kept;
        else
            tooLong = kept;
    }
    return shown(fits);
}
