// Runs before the game's code: the page's settings (settings.json beside the page, when there is
// one) become the environment the game reads its settings from, and the canvas is the page's.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.canvas = Module.canvas || document.getElementById('canvas');
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  addRunDependency('mirotale-settings');
  fetch('settings.json', {cache : 'no-store'})
      .then(function(reply) { return reply.ok ? reply.json() : {}; })
      .catch(function() { return {}; })
      .then(function(settings) {
        Object.keys(settings || {}).forEach(function(name) {
          // Only the game's own settings, as text.
          if (/^MIROTALE_[A-Z0-9_]+$/.test(name) && typeof settings[name] === 'string')
            ENV[name] = settings[name];
        });
        removeRunDependency('mirotale-settings');
      });
});
