#pragma once
// The arpeggiator page's pictures, drawn by our own code: the on switch's play symbol, lit
// and unlit. Registered once.
void registerArpPageImages();
