#pragma once

class Main;

// Connects the Options dialog to the main window: the Tools menu's "&Options"
// shows it modally, opened on the Play Test page.
void ConnectOptions(Main& main);
