// How the status row shortens a file name to its room: the folder's start gives way, the file's
// own name stays whole.
#include "ElidedFileName.h"

#include <gtest/gtest.h>

TEST(ElidedFileName, KeepsTheEndAndTheFilesOwnNameWhole)
{
    // One pixel per character, so the room counts characters ("…" is one).
    const auto width = [](const QString& text) { return int(text.size()); };
    struct Case {
        const char* name;
        int room;
        const char* shown;
    };
    const Case cases[] = {
        {"/home/user/models/cow.iv", 24, "/home/user/models/cow.iv"}, // fits exactly
        {"/home/user/models/cow.iv", 100, "/home/user/models/cow.iv"},
        {"/home/user/models/cow.iv", 23, "…ome/user/models/cow.iv"},  // one character less
        {"/home/user/models/cow.iv", 15, "…/models/cow.iv"},
        {"/home/user/models/cow.iv", 8, "…/cow.iv"},                  // the shortest form
        {"/home/user/models/cow.iv", 3, "…/cow.iv"},                  // wider than the room
        {"/home/user/models/cow.iv", 0, "…/cow.iv"},
        {"/a-very-long-file-name.iv", 10, "/a-very-long-file-name.iv"}, // no folder to shorten
        {"cow-with-no-folder.iv", 5, "cow-with-no-folder.iv"},        // a bare name stays whole
        {"models/Kühe und Öl.iv", 18, "…ls/Kühe und Öl.iv"},
        {"a/cow.iv", 5, "a/cow.iv"},   // "…" would make it no shorter
    };
    for (const Case& c : cases) {
        const QString shown = elideFileName(QString::fromUtf8(c.name), c.room, width);
        EXPECT_EQ(shown.toStdString(), c.shown) << c.name << " in " << c.room;
    }
}

TEST(ElidedFileName, FillsTheRoomWithTheLongestEndThatFits)
{
    // Wide and narrow characters: the result is the longest end within the room, whatever the
    // room, and one character more would not fit.
    const auto width = [](const QString& text) {
        int pixels = 0;
        for (QChar c : text)
            pixels += c == 'm' || c == 'w' ? 11 : c == 'i' || c == 'l' || c == '/' ? 3 : 7;
        return pixels;
    };
    const QString name = "/work/willow/milling/mallow/wilm/models/cow.iv";
    const int shortest = width(QString(QChar(0x2026)) + "/cow.iv");
    for (int room = shortest; room < width(name); ++room) {
        const QString shown = elideFileName(name, room, width);
        ASSERT_TRUE(shown.startsWith(QChar(0x2026))) << room;
        ASSERT_TRUE(name.endsWith(shown.mid(1))) << room;
        EXPECT_LE(width(shown), room);
        const int kept = shown.size() - 1;
        const QString longer = QString(QChar(0x2026)) + name.right(kept + 1);
        EXPECT_GT(width(longer), room) << shown.toStdString();
    }
}
