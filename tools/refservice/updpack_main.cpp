/*
 * Entry point that hands its arguments to UpdatePackMain and returns its result.
 */
#include "UpdateSigning.h"

int main(int argc, char** argv) { return tolka::refservice::UpdatePackMain(argc, argv); }
