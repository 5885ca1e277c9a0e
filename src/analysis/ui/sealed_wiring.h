#pragma once

class Main;

// Connects File, "&Generate Sealed Deck" of the main window (the sealed-deck
// practice window) and enables it. A temporary inventory copy left by an
// earlier run that ended abruptly is removed here, at start-up.
void ConnectSealedDeck(Main& main);
