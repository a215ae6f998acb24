/**
 * Drop-down menus on an accessible primitive: arrow keys, Home/End, typeahead, Escape and focus
 * return come with it. Items are buttons in the menu's own style.
 */
import * as RadixMenu from '@radix-ui/react-dropdown-menu';
import type { ReactNode } from 'react';
import './floating.css';
import './menu.css';

export interface MenuProps {
  /** The element that opens the menu; it must be a single focusable element. */
  trigger: ReactNode;
  label: string;
  children: ReactNode;
  align?: 'start' | 'center' | 'end';
  side?: 'top' | 'right' | 'bottom' | 'left';
  open?: boolean;
  onOpenChange?(open: boolean): void;
  /** Extra class of the menu's box, for a menu with its own layout. */
  className?: string;
}

export function Menu({ trigger, label, children, align = 'start', side = 'bottom', open, onOpenChange, className }: MenuProps) {
  return (
    <RadixMenu.Root open={open} onOpenChange={onOpenChange}>
      <RadixMenu.Trigger asChild>{trigger}</RadixMenu.Trigger>
      <RadixMenu.Portal>
        <RadixMenu.Content
          className={className ? `ui-menu ${className}` : 'ui-menu'}
          // Named by its label, not by the trigger's whole text (the primitive's default).
          aria-label={label}
          aria-labelledby={undefined}
          align={align}
          side={side}
          sideOffset={6}
          collisionPadding={8}
        >
          {children}
        </RadixMenu.Content>
      </RadixMenu.Portal>
    </RadixMenu.Root>
  );
}

export function MenuItem({ children, onSelect, danger, disabled }: { children: ReactNode; onSelect(): void; danger?: boolean; disabled?: boolean }) {
  return (
    <RadixMenu.Item className={danger ? 'ui-menu-item danger' : 'ui-menu-item'} onSelect={onSelect} disabled={disabled}>
      {children}
    </RadixMenu.Item>
  );
}

export function MenuSeparator() {
  return <RadixMenu.Separator className="ui-menu-separator" />;
}

/** A non-interactive block at the top of a menu (who is signed in, say). */
export function MenuLabel({ children, className }: { children: ReactNode; className?: string }) {
  return <RadixMenu.Label className={className ? `ui-menu-label ${className}` : 'ui-menu-label'}>{children}</RadixMenu.Label>;
}
