// SPDX-License-Identifier: MIT
#include "catalogue/ObjectLabels.h"

#include <iterator>

namespace {

// The entries of ComboBox2 in the window's design, in list order, made from
// the design at build time.
constexpr std::string_view LookupLabels[] = {
#include "catalogue/LookupLabels.inc"
};

// The entries of ComboBox1, the picker, likewise.
constexpr std::string_view PickerLabels[] = {
#include "catalogue/PickerLabels.inc"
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

std::string_view pickerLabel(int code)
{
    if (code < 0 || code >= pickerLabelCount())
        return {};
    return PickerLabels[code];
}

int pickerLabelCount()
{
    return static_cast<int>(std::size(PickerLabels));
}
