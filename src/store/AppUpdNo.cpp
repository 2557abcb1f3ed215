// Alone in its object file: a program linked with its own definition (the next-version program
// the build packs as the update archive) never pulls this one.
namespace tolka {
extern const int kAppUpdNo = TOLKA_APP_UPD_NO;
}
