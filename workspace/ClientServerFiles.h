#pragma once
// The workspace's server file operations, taken from the client of the
// client/server package.

namespace workspace {

void installClientServerFiles();

}  // namespace workspace
