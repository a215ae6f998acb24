// Runs before first paint so the page never flashes the wrong theme: dark when the stored choice
// is "dark", or when it is not "light" and the system prefers dark.
(function () {
  try {
    var stored = localStorage.getItem('moxlin.appearance');
    var systemDark = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches;
    var theme = stored === 'dark' || (stored !== 'light' && systemDark) ? 'dark' : 'light';
    document.documentElement.setAttribute('data-theme', theme);
    document.documentElement.style.colorScheme = theme;
  } catch (_) {
    // Without storage the page starts in the default theme.
  }
})();
