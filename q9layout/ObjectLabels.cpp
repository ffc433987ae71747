// SPDX-License-Identifier: MIT
#include "ObjectLabels.h"

#include <iterator>

namespace {

// The entries of ComboBox2 in the window's design, in list order, made from
// the design at build time.
constexpr std::string_view LookupLabels[] = {
#include "LookupLabels.inc"
};

} // namespace

std::string_view lookupLabel(int code)
{
    if (code < 0 || code >= lookupLabelCount())
        return {};
    return LookupLabels[code];
}

int lookupLabelCount()
{
    return static_cast<int>(std::size(LookupLabels));
}
