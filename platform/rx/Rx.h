#pragma once
// Everything of the reactive layer in one include.
#include "rx/MainThreadDispatcher.h"
#include "rx/MessageBroker.h"
#include "rx/Observable.h"
#include "rx/Streams.h"
#include "rx/Subscription.h"
#include "rx/Worker.h"
