#pragma once
// The program's scene host: the in-game one, with the play records that
// report() makes going to the statistics.

// Installs it as the scene host in use; called once at start-up.
void install_play_scene_host();
