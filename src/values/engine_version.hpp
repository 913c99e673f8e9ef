#pragma once
// The engine version as a value, for the version checks of module
// descriptions and scripts.

class variant;

namespace preferences
{
// The engine version (core's preferences::version(), "1.2") as a value of
// kind decimal, so that it compares with ints and decimals as a number.
const variant &version_decimal();
} // namespace preferences
