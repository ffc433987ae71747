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

namespace ObjectLabels {

std::string_view lookup(int code)
{
    if (code < 0 || code >= lookupCount())
        return {};
    return LookupLabels[code];
}

int lookupCount()
{
    return static_cast<int>(std::size(LookupLabels));
}

std::string_view picker(int code)
{
    if (code < 0 || code >= pickerCount())
        return {};
    return PickerLabels[code];
}

int pickerCount()
{
    return static_cast<int>(std::size(PickerLabels));
}

} // namespace ObjectLabels
