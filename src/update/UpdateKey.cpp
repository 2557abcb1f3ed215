// The build setting TOLKA_UPDATE_PUBLIC_KEY (cmake/UpdateArchive.cmake) is the only source of the
// key; by default the demo publisher's, which the build allows only with a download server on
// this computer.
#include "update/UpdateSignature.h"

#ifndef TOLKA_UPDATE_PUBLIC_KEY
#error "TOLKA_UPDATE_PUBLIC_KEY is set by cmake/UpdateArchive.cmake"
#endif

namespace tolka::update {

QByteArray PublisherPublicKey() { return QByteArray::fromHex(TOLKA_UPDATE_PUBLIC_KEY); }

}  // namespace tolka::update
