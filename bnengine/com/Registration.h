#pragma once
// Registers the library's creatable classes in this process under their
// ProgIDs "CVAPI.<class>" and "CVAPI.<class>.1".
namespace cvapi {

void registerClasses();

}  // namespace cvapi
