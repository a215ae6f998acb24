/** A short label shown on hover and keyboard focus, for icon-only controls and shortcuts. */
import * as RadixTooltip from '@radix-ui/react-tooltip';
import type { ReactNode } from 'react';
import { useLayerContainer } from './layerContainer';
import './tooltip.css';

export function TooltipProvider({ children }: { children: ReactNode }) {
  return (
    <RadixTooltip.Provider delayDuration={400} skipDelayDuration={200}>
      {children}
    </RadixTooltip.Provider>
  );
}

/** `shortcut`: one key text (drawn as a key cap), or key caps drawn by the caller. */
export function Tooltip({ label, shortcut, side = 'bottom', children }: { label: string; shortcut?: ReactNode; side?: 'top' | 'right' | 'bottom' | 'left'; children: ReactNode }) {
  const container = useLayerContainer();
  return (
    <RadixTooltip.Root>
      <RadixTooltip.Trigger asChild>{children}</RadixTooltip.Trigger>
      <RadixTooltip.Portal container={container}>
        <RadixTooltip.Content className="ui-tooltip" side={side} sideOffset={6} collisionPadding={8}>
          {label}
          {typeof shortcut === 'string' ? shortcut && <kbd>{shortcut}</kbd> : shortcut}
        </RadixTooltip.Content>
      </RadixTooltip.Portal>
    </RadixTooltip.Root>
  );
}
