// KLOM: watches the dial-up connection and shows what the call costs. No command-line
// parameters.
#include "untProgram.h"

int main(int argc, char** argv)
{
    return KlomMain(argc, argv);
}
