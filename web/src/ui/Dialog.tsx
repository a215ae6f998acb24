/**
 * The one modal dialog of the application, on an accessible primitive: labelled by its title,
 * focus trapped inside, Escape and the backdrop close it unless the dialog must be answered.
 */
import * as RadixDialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import { X } from 'lucide-react';
import { useLayerContainer } from './layerContainer';
import './dialog.css';

export interface DialogProps {
  open: boolean;
  /** Called when the user dismisses the dialog (Escape, backdrop, close button). */
  onOpenChange?(open: boolean): void;
  title: string;
  description?: ReactNode;
  children?: ReactNode;
  /** A dialog that must be answered has no close button and ignores Escape and the backdrop. */
  required?: boolean;
  size?: 'small' | 'medium' | 'large';
  className?: string;
  /**
   * Where focus goes when the dialog closes. By default it returns to what opened the dialog;
   * a dialog that opened something new (a chat) hands focus to that instead.
   */
  focusOnClose?(): HTMLElement | null;
}

export function Dialog({ open, onOpenChange, title, description, children, required = false, size = 'small', className, focusOnClose }: DialogProps) {
  // Inside a full-window layer the dialog draws into it, in the layer's theme.
  const container = useLayerContainer();
  const block = (event: Event) => {
    if (required) event.preventDefault();
  };
  return (
    <RadixDialog.Root open={open} onOpenChange={(next) => (!required || next) && onOpenChange?.(next)}>
      <RadixDialog.Portal container={container}>
        <RadixDialog.Overlay className="ui-dialog-overlay" />
        <RadixDialog.Content
          className={`ui-dialog ui-dialog-${size} ${className ?? ''}`}
          onEscapeKeyDown={block}
          onPointerDownOutside={block}
          onInteractOutside={block}
          onCloseAutoFocus={(event) => {
            const target = focusOnClose?.();
            if (!target) return;
            event.preventDefault();
            target.focus();
          }}
          // Without a description the dialog is described by nothing rather than by a guess.
          {...(description ? {} : { 'aria-describedby': undefined })}
        >
          <header className="ui-dialog-head">
            <RadixDialog.Title className="ui-dialog-title">{title}</RadixDialog.Title>
            {!required && (
              <RadixDialog.Close className="btn-ghost btn-icon ui-dialog-close" aria-label="Close">
                <X size={18} aria-hidden="true" />
              </RadixDialog.Close>
            )}
          </header>
          {description && <RadixDialog.Description className="ui-dialog-description">{description}</RadixDialog.Description>}
          {children}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

/** The row of buttons at the foot of a dialog, the main action last. */
export function DialogActions({ children }: { children: ReactNode }) {
  return <div className="ui-dialog-actions">{children}</div>;
}
