// How a model file name is split into the folder loading enters and the file it opens there.
#include "ModelFileName.h"

#include <gtest/gtest.h>

TEST(ModelFileName, SplitsAtTheLastSlash)
{
    struct Case {
        const char* name;
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"/home/user/models/cow.iv", "/home/user/models", "cow.iv"},
        {"models/cow.iv", "models", "cow.iv"},
        {"cow.iv", "", "cow.iv"},        // no folder: the current directory
        {"/cow.iv", "/", "cow.iv"},      // a file in the root folder
        {"models/", "models", ""},       // no file part: nothing to open
        {"a b/ä ö.iv", "a b", "ä ö.iv"}, // bytes other than "/" are kept as they are
    };
    for (const Case& c : cases) {
        const ModelFileName parts = ModelFileName::split(c.name);
        EXPECT_EQ(parts.folder, c.folder) << c.name;
        EXPECT_EQ(parts.file, c.file) << c.name;
    }
}
