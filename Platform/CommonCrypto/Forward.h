#pragma once
// The digest stand-in has functions only.
