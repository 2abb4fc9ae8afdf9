// engine/services/data_dir.h
// The data folder the local services write to (the analytics event log) and
// read their configuration from (attribution.json). The railshot command
// sets it from --data-dir, or to DefaultDataDir(); until it is set, nothing
// is written to disk and no configuration file is read.
#pragma once

#include <string>

namespace rs::services {

void SetDataDir(std::string path);  // empty: no folder
const std::string& DataDir();
// $XDG_DATA_HOME/railshot, else $HOME/.local/share/railshot, else empty.
std::string DefaultDataDir();
// DataDir()/name, or empty when there is no data folder.
std::string DataFile(const std::string& name);

// Forgets the state of every local service (tests): analytics
// initialisation and events, the attribution client, the social SDK. The
// data folder and installed backends stay.
void ResetAll();

}  // namespace rs::services
