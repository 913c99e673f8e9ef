/*
 * Installs a level scene host whose report() hands the value to record_stats.
 */
#include "app/play_scene_host.hpp"

#include "ingame/level_scene_host.hpp"
#include "net/stats.hpp"

namespace
{
class play_scene_host : public level_scene_host
{
public:
	void report(const variant &value) override { record_stats(value); }
};
} // namespace

void install_play_scene_host()
{
	// Static, because the installed host must outlive this call.
	static play_scene_host host;
	install_scene_host(host);
}
