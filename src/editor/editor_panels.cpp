/*
 * Keeps the process's one set of panel makers, and the assertion that a maker nobody filled ends
 * in.
 */
#include "editor/editor_panels.hpp"

#include "core/asserts.hpp"

namespace editor_panels
{
void not_installed(const char *panel)
{
	ASSERT_MSG(false, "The editor's ", panel,
	           " cannot be made: the editor dialogs were not installed (editor_dialogs::install_panels())");
}

factories &get_factories()
{
	static factories makers;
	return makers;
}
} // namespace editor_panels
