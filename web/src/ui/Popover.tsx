/**
 * A floating panel anchored to its trigger, on an accessible primitive: focus moves in when it
 * opens and back to the trigger when it closes; Escape and a click outside close it.
 */
import * as RadixPopover from '@radix-ui/react-popover';
import type { ReactNode } from 'react';
import { useLayerContainer } from './layerContainer';
import { Tooltip } from './Tooltip';
import './floating.css';
import './popover.css';

export interface PopoverProps {
  /** The element that opens the panel; it must be a single focusable element. */
  trigger: ReactNode;
  /** The panel's accessible name. */
  label: string;
  children: ReactNode;
  open?: boolean;
  onOpenChange?(open: boolean): void;
  align?: 'start' | 'center' | 'end';
  side?: 'top' | 'right' | 'bottom' | 'left';
  className?: string;
  /** A short label on hover and focus of the trigger, as Tooltip gives other controls. */
  tooltip?: string;
}

export function Popover({ trigger, label, children, open, onOpenChange, align = 'end', side = 'bottom', className, tooltip }: PopoverProps) {
  const container = useLayerContainer();
  return (
    <RadixPopover.Root open={open} onOpenChange={onOpenChange}>
      {tooltip ? (
        // The tooltip's trigger passes its behaviour through the popover's to the one element.
        <Tooltip label={tooltip}>
          <RadixPopover.Trigger asChild>{trigger}</RadixPopover.Trigger>
        </Tooltip>
      ) : (
        <RadixPopover.Trigger asChild>{trigger}</RadixPopover.Trigger>
      )}
      <RadixPopover.Portal container={container}>
        <RadixPopover.Content
          className={`ui-popover ${className ?? ''}`}
          role="dialog"
          aria-label={label}
          align={align}
          side={side}
          sideOffset={6}
          collisionPadding={8}
        >
          {children}
        </RadixPopover.Content>
      </RadixPopover.Portal>
    </RadixPopover.Root>
  );
}
