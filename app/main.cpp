// selfservice: the application, run headless (see app/shell/SelfServiceMain.h).
#include "app/shell/SelfServiceMain.h"

int main(int argc, char** argv) { return SelfServiceMain::run(argc, argv); }
