/*
 * Hands the command line unchanged to strakelMain and returns its exit status.
 */
#include "StrakelMain.h"

int main(int argc, char** argv)
{
    return strakelMain(argc, argv);
}
