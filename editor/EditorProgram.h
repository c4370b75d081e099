#pragma once
// Which program an editor view serves: a few views differ between the plugin and the app
// (the plugin reports star drags to its host; the app's keyboard carries a shadow).
enum class EditorProgram { App, Plugin };
