/** Where the context menu goes: at the pointer, but kept whole inside the window. */

export const MENU_MARGIN = 8;

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Top-left corner of a menu of `menu` size opened at `at`, 8 px inside the window and above the status bar. */
export function placeMenu(at: Point, menu: Size, viewport: Size, statusBarHeight: number): Point {
  const right = viewport.width - MENU_MARGIN - menu.width;
  const bottom = viewport.height - statusBarHeight - MENU_MARGIN - menu.height;
  return {
    x: Math.max(MENU_MARGIN, Math.min(at.x, right)),
    y: Math.max(MENU_MARGIN, Math.min(at.y, bottom)),
  };
}
