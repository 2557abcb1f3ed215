// Linked into the next-version program ahead of the libraries, so the linker takes this
// definition and never pulls the library's own (store/AppUpdNo.cpp) for the symbol.
namespace tolka {
extern const int kAppUpdNo = TOLKA_NEXT_UPD_NO;
}
