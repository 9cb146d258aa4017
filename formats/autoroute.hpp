#pragma once
// AutoRoute (.csv) and AutoRoute Continental (.tab): longitude, latitude, name and
// comment of every entry, written only.

#include <string>

namespace wms {

void WriteAutoRouteCsv();
void WriteAutoRouteTab();

// The 10-character number form with its point turned into a comma and moved to
// the left: 51.5 gives "51,50000  ".
std::string FormatDecimalComma(double value);

}  // namespace wms
