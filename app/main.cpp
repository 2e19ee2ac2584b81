// selfservice: the application, run headless (see app/shell/SelfServiceMain.h).
#include "app/shell/SelfServiceMain.h"

// The transfer library links a second TLS library for its LDAP and RTMP parts (https goes through its own), and
// that one sets itself up in its constructor as it is loaded (algorithms, random generator, system priorities,
// ASN.1 trees: about 0.7 MB resident) although this program speaks neither. It asks the program first, through
// this hook that the executable exports (app/CMakeLists.txt); answered 1, it skips that set-up and its undoing at
// exit, and still sets itself up for whichever of those parts asks it to, as both do before their first use.
extern "C" __attribute__((visibility("default"), used)) int _gnutls_global_init_skip() { return 1; }

int main(int argc, char** argv) { return SelfServiceMain::run(argc, argv); }
