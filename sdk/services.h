#pragma once
// The outside services the game talks to. Each is a system of the world, made on first use and
// living as long as the world, reached from any behaviour as
//
//     world().system<sdk::AdMediation>()     ad mediation: formats, events, consent switches
//     world().system<sdk::GameAnalytics>()   game analytics: start, event submission switch
//     world().system<sdk::Social>()          social: start, app activations, data use switches
//     world().system<sdk::Attribution>()     attribution: instance per API key, connect, opt in/out
//     world().system<sdk::Analytics>()       the engine's analytics: custom events, its switches
//
// The first four are local stand-ins (see sdk/stand_in.h): they behave like the real services,
// with delays on the game's clock and failures set by the settings, and each keeps a readable
// record under "services/" in the data folder. Keys are settings and are never logged.
#include "sdk/ad_mediation.h"
#include "sdk/analytics.h"
#include "sdk/attribution.h"
#include "sdk/game_analytics.h"
#include "sdk/social.h"
