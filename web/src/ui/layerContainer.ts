/**
 * The open layer's element (see Layer). Floating panels opened inside a layer draw into it rather
 * than into the page, so they take the layer's theme and stay inside its focus. Kept apart from
 * Layer so tooltips and popovers do not bring the dialog primitive with them.
 */
import { createContext, useContext } from 'react';

export const LayerContext = createContext<HTMLElement | null>(null);

export function useLayerContainer(): HTMLElement | undefined {
  return useContext(LayerContext) ?? undefined;
}
