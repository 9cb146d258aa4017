#pragma once
// The program's resources: menu 30001, toolbar 30101 with its image strip,
// dialogs 101 to 103 with their field data, the tooltips and the icon.

#include "toolkit/resources.hpp"

namespace wms {

const ResourceSet& ProgramResources();

}  // namespace wms
