#pragma once
// A playable graph standing in for the director's natives: nodes with
// versioned handles, input ports with weights, and a switch that makes a
// node refuse connections. Registered with the other stand-ins of this test
// program.

void RegisterPlayableGraphFakes();
