#include <gtest/gtest.h>

#include "rx/Rx.h"
