/**
 * A modal layer over the whole window (an in-call view, say), on the dialog primitive: focus moves
 * in when it opens, stays inside while it is open and returns when it closes. It never closes by
 * itself: Escape and presses outside go to the owner, who decides what they mean.
 */
import * as RadixDialog from '@radix-ui/react-dialog';
import { useState, type ReactNode } from 'react';
import { LayerContext } from './layerContainer';

export interface LayerProps {
  className?: string;
  /** Escape pressed inside the layer with nothing above it to close. */
  onEscape?(): void;
  /** Set a theme for the layer alone (a call is always dark). */
  theme?: 'dark' | 'light';
  children: ReactNode;
}

export function Layer({ className, onEscape, theme, children }: LayerProps) {
  const [element, setElement] = useState<HTMLDivElement | null>(null);
  // A layer has no trigger to go back to (the primitive's default): focus returns to what had it
  // when the layer opened.
  const [returnTo] = useState(() => (typeof document === 'undefined' ? null : (document.activeElement as HTMLElement | null)));
  return (
    <RadixDialog.Root open modal>
      <RadixDialog.Portal>
        <RadixDialog.Content
          ref={setElement}
          className={className}
          data-theme={theme}
          aria-describedby={undefined}
          onEscapeKeyDown={(event) => {
            event.preventDefault();
            onEscape?.();
          }}
          onPointerDownOutside={(event) => event.preventDefault()}
          onInteractOutside={(event) => event.preventDefault()}
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            if (returnTo?.isConnected) returnTo.focus();
          }}
        >
          <LayerContext.Provider value={element}>{children}</LayerContext.Provider>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

/** The layer's title, which names it (render it once, inside the layer). */
export const LayerTitle = RadixDialog.Title;
